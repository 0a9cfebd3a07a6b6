#include "commands/ToolbarSettings.h"

#include "commands/CommandIds.h"
#include "commands/Toolbars.h"
#include "foundation/settings/OptionsHolder.h"
#include "foundation/settings/SettingsStorage.h"
#include "foundation/text/TextUtils.h"

#include <algorithm>

const char* const kToolbarsRootPath = "\\Software\\Quillane Word Processor\\Toolbars\\";

namespace {

constexpr int32_t S = kToolbarSeparator;

const std::vector<int32_t> kStandard = {
    100, 120, 180, 200, 1260, S, 290, 280, 300, 1200, S, 3840, 3860, 3420, 3340, 3360, 3640, 4500, S,
    6000, 206100, 7000, S, 12440, 850, 800, 890, S, 100000, 101120, S, 6263};
const std::vector<int32_t> kFormatting = {
    209050, 212100, 212200, 12120, 12140, 12160, 12180, 12200, 704, 705, 702, S,
    9080, 9081, 9082, 9083, S, 9320, 9321, 9322, S};
const std::vector<int32_t> kExtended = {
    6500, 7200, 5050, 15600, S, 4540, 4531, 3630, 3540, 3560, 3580, 3620, 3600, 3680, 3700, S,
    12020, 12040, 9020, 9040, S, 3980, 4000, 4020, S, 3930, 3931, S, 701, 8050, 600, S};
const std::vector<int32_t> kPreview = {
    290, 280, 180, S, 6172, 6173, 6170, 6171, 6174, 206100, 703, 701, S, 6060, 6065, S, 4500, 12310, S};
const std::vector<int32_t> kHeaderFooter = {
    3570, 3571, 15700, 3630, S, 3540, 3560, S, 260, 7300, S, 7340, S, 7350, 7400, 7401, S};
const std::vector<int32_t> kStandardAlternative = {
    220, 203, 205, 202, 230, 231, 160, S, 235, 122, 123, S, 320, 305, S, 3880, 3900, 3200, 3500,
    3345, 3380, S, 860, 863, 875, 880, S, 90000, 90020, 90040, 90060, 90080, S, 640, 100070, S, 6263};
const std::vector<int32_t> kFormattingAlternative = {
    12320, 12220, 12240, 12340, 12360, 12380, 12400, 12162, 12166, 12168, 12150, 12170, 12171, S,
    9260, 9120, 9100, 9170, 9140, 9160, 9180, 9200, 9220, 9240, 9243, 9270, 9271, 9272, S,
    12000, 9000, 9280, 9300, 9310, S};
const std::vector<int32_t> kExtendedAlternative = {
    3440, 3445, 3460, 3480, 3485, 6400, S, 6172, 6173, 6170, 6171, 6174, S, 6020, 6060, 6065, S,
    5051, 5052, S, 12210, 12215, S, 3920, 3925, 4120, S};

const std::vector<int32_t>* const kBuiltIn[kToolbarSlotCount] = {&kStandard, &kFormatting, &kExtended, &kPreview,
                                                                 &kHeaderFooter};
const std::vector<int32_t>* const kBuiltInAlternative[kToolbarSlotCount] = {
    &kStandardAlternative, &kFormattingAlternative, &kExtendedAlternative, &kPreview, &kHeaderFooter};

const char* const kSlotSections[kStoredToolbarSlots] = {"STANDARD", "FORMATTING", "EXTENDED"};

// A stored list as the toolbars may show it: the text is the user's file, so
// an entry that names nothing a toolbar can show is dropped.
bool ReadList(TSettingsStorage& store, const char* name, const TToolbarSettings* owner,
              std::vector<int32_t>& list) {
    std::vector<int32_t> decoded;
    if (!DecodeToolbarList(store.ReadString(name, ""), decoded))
        return false;
    list.clear();
    for (int32_t id : decoded) {
        if (list.size() == kMaxStoredToolbarEntries)
            break;
        const bool known = id == kToolbarSeparator || id == kCmdSwitchToolbars || IsToolbarValueBoxId(id) ||
                           !owner || !owner->IsKnownCommand || owner->IsKnownCommand(id);
        if (known)
            list.push_back(id);
    }
    return true;
}

} // namespace

bool IsToolbarValueBoxId(int32_t id) {
    switch (id) {
    case 206100: case 209050: case 209150: case 212100: case 212200: case 212400: return true;
    default: return false;
    }
}

std::string EncodeToolbarList(const std::vector<int32_t>& list) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(list.size() * 8);
    for (int32_t id : list) {
        const uint32_t value = static_cast<uint32_t>(id);
        for (int shift = 28; shift >= 0; shift -= 4)
            text += kDigits[(value >> shift) & 0xF];
    }
    return text;
}

bool DecodeToolbarList(const std::string& text, std::vector<int32_t>& list) {
    const size_t count = text.size() / 8;
    std::vector<int32_t> result(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        for (size_t k = 0; k < 8; ++k) {
            const int digit = HexDigit(text[i * 8 + k]);
            if (digit < 0)
                return false;
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        result[i] = static_cast<int32_t>(value);
    }
    list = std::move(result);
    return true;
}

const std::vector<int32_t>& BuiltInToolbarCommands(int slot) { return *kBuiltIn[slot]; }
const std::vector<int32_t>& BuiltInToolbarAlternativeCommands(int slot) { return *kBuiltInAlternative[slot]; }

// --- One slot --------------------------------------------------------------------------

void TSingleToolbarSettings::SetDefaults(int slot) {
    Commands = BuiltInToolbarCommands(slot);
    AlternativeCommands = BuiltInToolbarAlternativeCommands(slot);
}

void TSingleToolbarSettings::Assign(const TSingleToolbarSettings& other) {
    Visible = other.Visible;
    Commands = other.Commands;
    AlternativeCommands = other.AlternativeCommands;
}

void TSingleToolbarSettings::Load(TSettingsStorage& store, int slot) {
    Visible = store.ReadBool("Visible", true);
    if (!ReadList(store, "Commands", Owner, Commands))
        Commands = BuiltInToolbarCommands(slot);
    if (!ReadList(store, "AlternativeCommands", Owner, AlternativeCommands))
        AlternativeCommands = BuiltInToolbarAlternativeCommands(slot);
}

void TSingleToolbarSettings::Save(TSettingsStorage& store) const {
    store.WriteBool("Visible", Visible);
    store.WriteString("Commands", EncodeToolbarList(Commands));
    store.WriteString("AlternativeCommands", EncodeToolbarList(AlternativeCommands));
}

const std::vector<int32_t>& TSingleToolbarSettings::ActiveCommands() const {
    const bool alternative = Owner && Owner->Manager && Owner->Manager->AlternativeSet;
    return alternative ? AlternativeCommands : Commands;
}

// --- All toolbars ----------------------------------------------------------------------

TToolbarSettings::TToolbarSettings(TToolbarManager* manager) : Manager(manager) {
    for (TSingleToolbarSettings& slot : Slots)
        slot.Owner = this;
}

void TToolbarSettings::SetDefaults() {
    LargeButtons = false;
    DropDownMenus = true;
    ComboBoxHints = true;
    ShowHotKeys = true;
    DblCtrl = true;
    for (int i = 0; i < kToolbarSlotCount; ++i) {
        Slots[i].Visible = true;
        Slots[i].SetDefaults(i);
    }
}

void TToolbarSettings::Assign(const TToolbarSettings& other) {
    LargeButtons = other.LargeButtons;
    DropDownMenus = other.DropDownMenus;
    ComboBoxHints = other.ComboBoxHints;
    ShowHotKeys = other.ShowHotKeys;
    DblCtrl = other.DblCtrl;
    for (int i = 0; i < kToolbarSlotCount; ++i)
        Slots[i].Assign(other.Slots[i]);
}

bool TToolbarSettings::Load(TSettingsStorage& store) {
    store.OpenSection("General Settings");
    const bool available = store.ReadBool("Available", false);
    LargeButtons = store.ReadBool("LargeButtons", false);
    DropDownMenus = store.ReadBool("DropDownMenus", true);
    ComboBoxHints = store.ReadBool("ComboBoxHints", true);
    ShowHotKeys = store.ReadBool("ShowHotKeys", true);
    DblCtrl = store.ReadBool("DblCtrl", true);
    for (int i = 0; i < kStoredToolbarSlots; ++i) {
        store.OpenSection(kSlotSections[i]);
        Slots[i].Load(store, i);
    }
    for (int i = kStoredToolbarSlots; i < kToolbarSlotCount; ++i)
        Slots[i].SetDefaults(i);
    return available;
}

void TToolbarSettings::Save(TSettingsStorage& store) const {
    const std::string root = store.RootPath;
    store.RootPath = kToolbarsRootPath;
    store.OpenSection("General Settings");
    store.WriteBool("Available", true);
    store.WriteBool("LargeButtons", LargeButtons);
    store.WriteBool("DropDownMenus", DropDownMenus);
    store.WriteBool("ComboBoxHints", ComboBoxHints);
    store.WriteBool("ShowHotKeys", ShowHotKeys);
    store.WriteBool("DblCtrl", DblCtrl);
    for (int i = 0; i < kStoredToolbarSlots; ++i) {
        store.OpenSection(kSlotSections[i]);
        Slots[i].Save(store);
    }
    store.RootPath = root;
}
