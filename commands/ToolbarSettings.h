#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TSettingsStorage;
class TToolbarSettings;
class TToolbarManager;

// A separator between buttons in a toolbar list.
constexpr int32_t kToolbarSeparator = 0x7FFFFFFF;

// The toolbar slots, in their fixed order. Only the first three are stored.
enum TToolbarSlot : int { kToolbarStandard = 0, kToolbarFormatting, kToolbarExtended, kToolbarPreview,
                          kToolbarHeaderFooter, kToolbarSlotCount };
constexpr int kStoredToolbarSlots = 3;

// Stored lists longer than this are cut: no toolbar shows that many buttons.
constexpr size_t kMaxStoredToolbarEntries = 256;

// The value boxes that stand in toolbar lists beside the commands.
bool IsToolbarValueBoxId(int32_t id);

// A list as stored: eight upper-case hex digits per entry.
std::string EncodeToolbarList(const std::vector<int32_t>& list);
// The entries of a stored list (either case); a rest shorter than eight
// characters is ignored. False, with nothing decoded, when the text holds a
// character that is no hex digit.
bool DecodeToolbarList(const std::string& text, std::vector<int32_t>& list);

// The built-in lists of a slot.
const std::vector<int32_t>& BuiltInToolbarCommands(int slot);
const std::vector<int32_t>& BuiltInToolbarAlternativeCommands(int slot);

// One toolbar slot: whether the user wants it and its two sets of buttons.
class TSingleToolbarSettings {
public:
    explicit TSingleToolbarSettings(TToolbarSettings* owner = nullptr) : Owner(owner) {}

    void SetDefaults(int slot);
    void Assign(const TSingleToolbarSettings& other);
    // In the section the caller has opened. A damaged list gives the slot's
    // built-in list instead.
    void Load(TSettingsStorage& store, int slot);
    void Save(TSettingsStorage& store) const;
    const std::vector<int32_t>& ActiveCommands() const;

    TToolbarSettings* Owner;
    bool Visible = false;
    std::vector<int32_t> Commands;
    std::vector<int32_t> AlternativeCommands;
};

// The toolbar layout and the switches that shape every toolbar, kept under
// "Toolbars\".
class TToolbarSettings {
public:
    explicit TToolbarSettings(TToolbarManager* manager = nullptr);
    TToolbarSettings(const TToolbarSettings&) = delete;
    TToolbarSettings& operator=(const TToolbarSettings&) = delete;

    void SetDefaults();
    void Assign(const TToolbarSettings& other);
    // The caller points the store's root at the subtree (kToolbarsRootPath).
    // True when a layout was saved there ("Available").
    bool Load(TSettingsStorage& store);
    // Sets the store's root itself and restores it afterwards.
    void Save(TSettingsStorage& store) const;

    TToolbarManager* Manager;
    bool LargeButtons = false;
    bool DropDownMenus = true;
    bool ComboBoxHints = true;
    bool ShowHotKeys = true;
    bool DblCtrl = true;
    std::array<TSingleToolbarSettings, kToolbarSlotCount> Slots;
    // Entries a stored list may keep besides separators, value boxes and 6263;
    // unset keeps every entry.
    std::function<bool(int32_t)> IsKnownCommand;
};

extern const char* const kToolbarsRootPath; // "\Software\Quillane Word Processor\Toolbars\"
