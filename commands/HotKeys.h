#pragma once

#include "commands/CommandManager.h"
#include "foundation/base/Memory.h"
#include "platform/Keys.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TLooseSettings;

// Key code: byte 0 the shift state (1 Shift, 2 Alt, 4 Ctrl), byte 1 the
// virtual key, byte 2 the second stroke of a two-stroke combination, byte 3
// zero; 0 is no key (MakeKeyCode, foundation/ui/KeyRouting.h).
constexpr uint32_t kKeySecondStrokeMask = 0x00FF0000u;

// The user's command hot keys as one block, which is also the stored form:
// records of command id, count n and n key codes (32-bit little-endian),
// the newest change first, ended by a 32-bit 0.
class THotKeyOverrides {
public:
    THotKeyOverrides() { Clear(); }
    void Clear();
    // Takes a stored block. False, leaving the empty block, when it is
    // damaged: a count that runs past the end, a key with byte 3 set, two
    // records of one command, or no terminator after the last record.
    bool Load(const uint8_t* data, size_t size);
    const TMemory& Block() const { return m_block; }

    // The command's record's keys; false when it has none.
    bool Find(int32_t command, std::vector<uint32_t>& keys) const;
    // The command whose record lists the key; -1 when none.
    int32_t CommandOfKey(uint32_t key) const;
    void Remove(int32_t command);
    // Replaces the command's record with one at the front.
    void Set(int32_t command, const std::vector<uint32_t>& keys);

private:
    TMemory m_block;
};

// One line of the value-command or symbol hot keys, read.
struct TValueHotKey {
    TVarCommand_Param Param;
    uint32_t Key = 0;
};
struct TSymbolHotKey {
    std::string Font;
    int32_t Character = 0;
    uint32_t Key = 0;
};

// Owns the default hot-key table, the user's changes to it and the hot keys
// of value commands and symbols, and routes every routed control's keys.
class THotKeyManager {
public:
    THotKeyManager();
    ~THotKeyManager();

    // The hot-key values of the loose settings. A damaged value gives the
    // defaults (and stays stored as it was until the user changes hot keys).
    void LoadFromSettings(const TLooseSettings& settings);

    // --- Queries ---
    int32_t FindCommandByKey(uint32_t key) const;
    std::vector<uint32_t> GetCommandKeys(int32_t command) const;
    std::vector<uint32_t> GetDefaultKeys(int32_t command) const;
    bool IsPrefixKey(uint32_t key) const;
    std::string KeyCodeToText(uint32_t key) const;
    // "caption<TAB>first key" for a command with a key.
    std::string CaptionWithHotKey(int32_t command, const std::string& caption) const;
    uint32_t FindComplexHotKey(int kind, const TVarCommand_Param& param, int& line) const;
    int FindComplexCommandByKey(uint32_t key, int& kind, TVarCommand_Param& param) const;
    uint32_t FindSymbolHotKey(int32_t character, const std::string& font, int& line) const;
    int FindSymbolByKey(uint32_t key, int32_t& character, std::string& font) const;
    // The readable lines of a value kind and of the symbols, in stored order.
    std::vector<TValueHotKey> ValueHotKeys(int kind) const;
    std::vector<TSymbolHotKey> SymbolHotKeyLines() const;
    // Appends the key codes nothing owns, in the fixed order of the hot-key
    // dialog's suggestions.
    void ListFreeKeys(std::vector<uint32_t>& list, bool twoStroke) const;

    // --- Edits; each is stored in the loose settings at once ---
    void SetCommandKeys(int32_t command, const std::vector<uint32_t>& keys);
    void AddCommandKey(int32_t command, uint32_t key);
    void RemoveCommandKey(int32_t command, uint32_t key);
    void DeleteOverride(int32_t command);
    void AddComplexHotKey(int kind, const TVarCommand_Param& param, uint32_t key);
    // The line that FindComplexCommandByKey or FindSymbolByKey returned.
    void DeleteComplexHotKey(int kind, int line);
    void DeleteSymbolHotKey(int line);
    // Replaces the symbol's line, or appends one; key 0 deletes the line.
    void SetSymbolHotKey(int32_t character, const std::string& font, uint32_t key);
    // "Restore All": no overrides and no value-command hot keys.
    void RestoreDefaults();
    // Puts back an earlier overrides block and value-command lists.
    void RestoreTables(const std::vector<uint8_t>& overrides,
                       const std::array<std::vector<std::string>, kValueKindCount>& valueKeys);

    // --- Key routing ---
    void CNKeyDown(platform::TKeyMessage& message);
    void CNKeyUp(platform::TKeyMessage& message);
    void WMSysKeyDown(platform::TKeyMessage& message);
    void WMSysKeyUp(platform::TKeyMessage& message);
    void WMSysChar(platform::TKeyMessage& message);
    int32_t ProcessKey(uint8_t shift, uint16_t key);
    bool DispatchKey(uint32_t key);

    // --- Application-wide hot keys (system-wide ones do not exist here) ---
    void RegisterGlobalHotKeys(const std::vector<int32_t>& ids);
    void UnregisterGlobalHotKeys();
    void RegisterEscapeHotKey();
    void UnregisterEscapeHotKey();
    // What the main window does with a hot key: 50 is the stop request.
    static void HandleGlobalHotKey(int32_t id);

    const THotKeyOverrides& Overrides() const { return m_overrides; }
    const std::vector<uint32_t>& DefaultKeys() const { return m_defaultKeys; }
    const std::vector<int32_t>& DefaultCommands() const { return m_defaultCommands; }
    std::array<std::vector<std::string>, kValueKindCount> ComplexHotKeys;
    std::vector<std::string> SymbolHotKeys;
    std::vector<std::string> FavSymbols;
    std::vector<int32_t> RegisteredIds;

    static constexpr uint8_t kHotKeyRan = 1 << 0;
    static constexpr uint8_t kDispatching = 1 << 1;
    uint8_t State = 0;
    uint32_t PendingKey = 0;
    bool AltNumpadDigit = false;
    bool AltCodeEntry = false;
    std::string AltCodeText;
    bool EscRegistered = false;

private:
    void StoreOverrides();
    void StoreComplexHotKeys();
    void StoreSymbolHotKeys();
    bool DispatchSymbol(TDoc& doc, uint32_t key);

    std::vector<uint32_t> m_defaultKeys;
    std::vector<int32_t> m_defaultCommands;
    THotKeyOverrides m_overrides;
};

THotKeyManager& HotKeyManager();

// The modifier flags of a hot-key registration: Alt 1, Ctrl 2, Shift 4.
uint32_t ShiftStateToModifiers(uint8_t shift);

// The system-wide hot-key commands: Show next misspelling.
const std::vector<int32_t>& GlobalHotKeyCommands();
